ÿALTER TABLE C /* (new) */ ADD foreign key FK1 (P_ID) references P (ID);
