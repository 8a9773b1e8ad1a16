// The module is made entirely of static libraries; a target needs at least one source.
