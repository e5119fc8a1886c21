// Nothing of its own: the target vx_test_pch exists to precompile GoogleTest's header once for
// every test program in the tree.
