ÿalter table C add constraint F foreign key (A) references P (ID)
 on delete restrict
 on update restrict;
