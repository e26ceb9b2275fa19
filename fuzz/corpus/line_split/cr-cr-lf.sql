a
b
c

