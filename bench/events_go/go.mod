module zorv.local/events

go 1.19
