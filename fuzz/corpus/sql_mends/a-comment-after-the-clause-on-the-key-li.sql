ÿALTER TABLE C foreign key FK1 (A) references P (ID); -- see (notes)
