a
b
c

