namespace zorv_placeholder_http {}
