namespace zorv_placeholder_img {}
