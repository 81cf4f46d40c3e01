namespace zorv_placeholder_web {}
