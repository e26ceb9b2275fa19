// A small script for the window's tests: six lines, foreign keys on lines 2
// and 4 (from 0), as it is, converted, and only re-ended with CR LF. Its
// conversion is valid IB 5.11 SQL: no line of it needs a look.
#ifndef IBCONV_TESTS_SAMPLE_SCRIPT_H_
#define IBCONV_TESTS_SAMPLE_SCRIPT_H_

namespace ibconv::sample {

inline constexpr char kScript[] =
    "create table ORDERS (ID integer, CUST_ID integer, ITEM_ID integer);\n"
    "alter table ORDERS\n"
    "  foreign key FK_CUST (CUST_ID) references CUSTOMERS (ID)\n"
    "    on delete restrict on update restrict;\n"
    "alter table ORDERS foreign key FK_ITEM (ITEM_ID) references ITEMS (ID)\n"
    "    on delete cascade;\n";

inline constexpr char kConverted[] =
    "create table ORDERS (ID integer, CUST_ID integer, ITEM_ID integer);\r\n"
    "alter table ORDERS\r\n"
    "  Add Constraint  FK_CUST  Foreign Key (CUST_ID) references CUSTOMERS (ID)\r\n"
    "    on delete No Action on update No Action;\r\n"
    "alter table ORDERS Add Constraint  FK_ITEM  Foreign Key (ITEM_ID) references ITEMS (ID)\r\n"
    "    on delete cascade;\r\n";

inline constexpr char kUnconverted[] =
    "create table ORDERS (ID integer, CUST_ID integer, ITEM_ID integer);\r\n"
    "alter table ORDERS\r\n"
    "  foreign key FK_CUST (CUST_ID) references CUSTOMERS (ID)\r\n"
    "    on delete restrict on update restrict;\r\n"
    "alter table ORDERS foreign key FK_ITEM (ITEM_ID) references ITEMS (ID)\r\n"
    "    on delete cascade;\r\n";

}  // namespace ibconv::sample

#endif  // IBCONV_TESTS_SAMPLE_SCRIPT_H_
