-- Таблица заказов
create table ЗАКАЗЫ (ИД integer);
