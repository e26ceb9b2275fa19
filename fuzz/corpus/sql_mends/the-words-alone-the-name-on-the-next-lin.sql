ÿalter table C
  foreign key
  FK1 (P_ID) references P (ID);
