/* Closes the block that ZEPT_begin.h opened. */
#ifdef __cplusplus
}
#endif
