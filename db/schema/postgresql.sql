-- Statistics tables of the operator workstation: PostgreSQL 12 and later.
-- The workstation never creates or alters these tables; apply this script once to the database that
-- ConvSettings.ini names (Provider=PostgreSQL), see README.md.

CREATE TABLE HOURSTAT (
  DT       TIMESTAMP(3) WITHOUT TIME ZONE, -- the hour's last second, hh:59:59.000, plant wall-clock time
  YMDH     INTEGER NOT NULL,               -- (year mod 100) * 16777216 + month * 65536 + day * 256 + hour
  CONV_ID  INTEGER NOT NULL,               -- ConvId of the conveyor
  SUMM     DOUBLE PRECISION,               -- production, t
  FCOUNTER INTEGER,                        -- weight counter at the end of the hour, kg
  WORKED   SMALLINT,                       -- seconds of work, 0..3600
  STOPPED  SMALLINT,                       -- seconds of standstill, 0..3600
  CHECKSUM INTEGER                         -- keyed CRC-32, the unsigned value's 32-bit pattern
);
-- One row per conveyor and hour: a write repeated after an unacknowledged COMMIT finds the row
-- its first attempt stored instead of adding a second one.
CREATE UNIQUE INDEX HOURSTAT_UKEY ON HOURSTAT (YMDH, CONV_ID);
CREATE INDEX HOURSTAT_DT ON HOURSTAT (DT);

CREATE TABLE MINUTESTAT (
  DT       TIMESTAMP(3) WITHOUT TIME ZONE NOT NULL, -- end of the interval, hh:mm:00
  CONV_ID  INTEGER NOT NULL,
  PROD     DOUBLE PRECISION,               -- average productivity, t/h
  SPAN     INTEGER                         -- length of the interval, minutes
);
-- One row per conveyor and interval, as for hours; led by DT, the key also serves the reads by time
-- and the purge of old rows.
CREATE UNIQUE INDEX MINUTESTAT_UKEY ON MINUTESTAT (DT, CONV_ID);
