create table ORDERS (
    ID integer,
    foreign key FK_ORD (ID) references CUSTOMERS (ID)
        on delete restrict on update restrict
);
