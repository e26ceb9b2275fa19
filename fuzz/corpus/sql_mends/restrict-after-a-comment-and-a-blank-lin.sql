ÿALTER TABLE C foreign key FK1 (P_ID) references P (ID)
  -- restrict, as the loader wants

  on delete restrict;
