ÿ-- foreign key FK1 (A) was here
CREATE TABLE T (A INTEGER);
