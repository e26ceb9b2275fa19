ÿSET TERM ^ ;
ALTER TABLE C foreign key FK1 (A) references P (ID)^
SET TERM ; ^
