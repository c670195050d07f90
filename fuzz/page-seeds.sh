#!/usr/bin/env bash
# page-seeds.sh DIR: writes DIR/database (a database of 512-byte pages) and DIR/log (a
# write-ahead log over it), both made by SQLite itself, as page_fuzzer's seeds.
set -euo pipefail
dir="$1"
mkdir -p "$dir"
seed="$dir/seed.db"
rm -f "$seed" "$seed"-wal "$seed"-shm
sqlite3 "$seed" "pragma page_size=512; create table t (k integer primary key, v); create index i on t (v);
  with recursive n(x) as (select 1 union all select x + 1 from n where x < 60)
  insert into t select x, randomblob(x * 20) from n; delete from t where k % 5 = 0;"
cp "$seed" "$dir/database"
sqlite3 "$seed" ".dbconfig no_ckpt_on_close on" "pragma journal_mode=wal; update t set v = randomblob(30) where k < 9;" > /dev/null
cp "$seed"-wal "$dir/log"
rm -f "$seed" "$seed"-wal "$seed"-shm
