ÿcreate table C (ID integer,
  Add Constraint  FK1  Foreign Key (P_ID) references P (ID)
);
