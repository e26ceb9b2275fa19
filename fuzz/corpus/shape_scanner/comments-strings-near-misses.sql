/* Foreign keys */
insert into T values (1, 'restrict access');
ALTER TABLE C foreign  key FK1 (A) references P (ID);
ALTER TABLE C foreign
  key FK2 (B) references Q (ID);
