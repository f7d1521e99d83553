-- Values that text programs show through their {var:NAME} fields, set by the
-- command-line tool, the service's HTTP API or MQTT. A value with an
-- expiry (milliseconds since 1970, UTC) counts as not set from that moment
-- on, and its fields show their fallback.
create table if not exists vars (
  name        text    primary key,
  value       text    not null,
  expires_ms  integer,
  updated_ms  integer not null
);
