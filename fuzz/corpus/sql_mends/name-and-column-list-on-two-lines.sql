ÿALTER TABLE C ADD foreign key FK1
  (P_ID) references P (ID);
