// Nothing of its own: the target vx_test_pch exists to precompile GoogleTest's header once for
// the unit tests of the tree (vx_add_test).
