ÿALTER TABLE C ADD foreign key "FK 1" (P_ID) references P (ID);
