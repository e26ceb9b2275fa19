ÿALTER TABLE C foreign key (P_ID) references P (ID);
