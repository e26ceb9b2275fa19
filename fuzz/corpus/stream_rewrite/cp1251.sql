Внешний ключ
  foreign key ФК (ИД) references Т (ИД)
  on delete restrict -- ограничение
