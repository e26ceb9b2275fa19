 Ftpict
abADDOÒDERS (
    ID integer, key Ftp
i);