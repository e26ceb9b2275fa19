ÿCREATE TABLE C (ID INTEGER, P_ID INTEGER,
  foreign key FK1 (P_ID) references P (ID));
