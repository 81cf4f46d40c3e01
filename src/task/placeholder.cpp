namespace zorv_placeholder_task {}
