create table T (
  FOREIGN KEY F (A) references U (B)