﻿create table T (ID integer);
