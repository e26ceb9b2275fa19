ÿALTER TABLE C ADD foreign key FK1 (A) references P (ID), ADD foreign key FK2 (B) references Q (ID);
