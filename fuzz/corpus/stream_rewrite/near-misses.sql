foreign  key F (A)
foreign	key G (B)
restricted
foreignkey
