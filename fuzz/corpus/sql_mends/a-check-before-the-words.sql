ÿALTER TABLE C ADD CHECK (ID > 0), ADD foreign key FK1 (P_ID) references P (ID);
