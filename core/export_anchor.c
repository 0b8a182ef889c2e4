/* The shared library is linked from the static core archive; this file only
 * gives the shared-library target a source of its own. */
int qlx_export_anchor_unused;
