/* Orders database, written for IB 4 */
create table CUSTOMERS (
    ID integer not null,
    NAME varchar(60) not null,
    primary key (ID)
);

create table ORDERS (
    ID integer not null,
    CUST_ID integer not null,
    PLACED date,
    primary key (ID)
);

CREATE TABLE ORDER_LINES (
    ORDER_ID INTEGER NOT NULL,
    LINE_NO SMALLINT NOT NULL,
    PRODUCT VARCHAR(40),
    PRIMARY KEY (ORDER_ID, LINE_NO)
);

create table PAYMENTS (
    ID integer not null,
    ORDER_ID integer not null,
    AMOUNT numeric(12,2),
    primary key (ID)
);

/* Each table's keys, added once every table exists */
alter table ORDERS
    foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID)
        on delete restrict on update restrict;

ALTER TABLE ORDER_LINES FOREIGN KEY FK_LINE_ORDER (ORDER_ID) REFERENCES ORDERS (ID)
    ON DELETE RESTRICT ON UPDATE RESTRICT
;
Alter Table PAYMENTS
    Foreign Key FK_PAY_ORDER (ORDER_ID) References ORDERS (ID)
        On Delete Restrict On Update Restrict;

/* Other lines pass through as they are, restrict included: */
insert into CUSTOMERS values (1, 'restrict is kept here');
