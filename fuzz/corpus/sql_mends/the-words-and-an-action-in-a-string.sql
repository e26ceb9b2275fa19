ÿINSERT INTO MSG VALUES ('foreign key (X) on delete restrict');
