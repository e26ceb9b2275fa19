/* Orders database in shapes the line rule cannot convert alone:
   ibconv converts it and names each line that needs a look. */
create table CUSTOMERS (
    ID integer not null,
    primary key (ID)
);

/* A clause inside CREATE TABLE */
create table ORDERS (
    ID integer not null,
    CUST_ID integer not null,
    PLACED date,
    primary key (ID),
    foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID)
        on delete restrict on update restrict
);

/* An action on a column of its own, with no clause before it */
create table ORDER_LINES (
    ORDER_ID integer not null references ORDERS (ID) on delete restrict,
    LINE_NO smallint not null,
    PRODUCT_ID integer,
    primary key (ORDER_ID, LINE_NO)
);

/* The name and the column list on two lines */
ALTER TABLE ORDER_LINES foreign key FK_LINE_ORDER
    (ORDER_ID) references ORDERS (ID);

/* ADD before the clause */
ALTER TABLE ORDERS ADD foreign key FK_ORD_CUST2 (CUST_ID) references CUSTOMERS (ID)
    on delete restrict;

/* The actions on the line after the next */
ALTER TABLE ORDERS foreign key FK_ORD_CUST3 (CUST_ID)
    references CUSTOMERS (ID)
    on delete restrict on update restrict;

/* A clause already in the new form, without ADD */
ALTER TABLE ORDER_LINES foreign key (PRODUCT_ID) references PRODUCTS (ID);

/* Foreign keys of the payments follow */
insert into NOTES values (1, 'restrict access to payments');

/* A column added right after a clause */
ALTER TABLE ORDERS foreign key FK_ORD_CUST4 (CUST_ID) references CUSTOMERS (ID);
ALTER TABLE ORDERS ADD RESTRICTED smallint;

/* A check before the clause */
ALTER TABLE ORDERS ADD CHECK (PLACED > '2000-01-01'), foreign key FK_ORD_CUST5 (CUST_ID) references CUSTOMERS (ID);

/* Two blanks between the words */
ALTER TABLE ORDER_LINES foreign  key FK_LINE_PRODUCT (PRODUCT_ID) references PRODUCTS (ID);

/* Two clauses on one line */
ALTER TABLE ORDER_LINES foreign key FK_A (ORDER_ID) references ORDERS (ID), foreign key FK_B (PRODUCT_ID) references PRODUCTS (ID);
