ÿCREATE TABLE C (ID INTEGER, foreign key FK1 (P_ID) references P (ID));
