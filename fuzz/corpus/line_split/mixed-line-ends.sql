create table T (
  ID integer,
  foreign key FK (ID) references U (ID)    on delete restrict
);