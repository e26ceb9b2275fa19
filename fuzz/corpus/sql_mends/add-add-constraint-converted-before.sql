ÿALTER TABLE C ADD Add Constraint  FK1  Foreign Key (P_ID) references P (ID);
