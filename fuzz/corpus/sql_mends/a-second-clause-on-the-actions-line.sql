ÿALTER TABLE C ADD foreign key FK1 (A) references P (ID)
 on delete restrict, ADD foreign key FK2 (B) references Q (ID) on delete restrict;
