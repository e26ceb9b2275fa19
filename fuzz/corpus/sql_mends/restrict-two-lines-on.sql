ÿALTER TABLE C foreign key FK1 (P_ID) references P (ID)
  on update cascade
  on delete restrict;
