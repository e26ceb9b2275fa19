ÿCREATE TABLE "foreign key" (A INTEGER);
