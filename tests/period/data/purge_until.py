#!/usr/bin/env python3
# Writes purge_until.txt: for closing dates at every month end of 2019 to
# 2025 (leap years 2020 and 2024 among them) and months to keep 1 to 60, the
# purge-until date as dateutil's month arithmetic gives it: the day before
# the first day of the closing month moved back k - 1 months.
# Run: python3 purge_until.py > purge_until.txt
import datetime
from dateutil.relativedelta import relativedelta

for year in range(2019, 2026):
    for month in range(1, 13):
        first = datetime.date(year, month, 1)
        closing = first + relativedelta(months=1) - relativedelta(days=1)
        for k in range(1, 61):
            until = first - relativedelta(months=k - 1) - relativedelta(days=1)
            print(closing.isoformat(), k, until.isoformat())
