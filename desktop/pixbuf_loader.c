/* The gdk-pixbuf loader of pair-coded pictures: GTK programs, image viewers
 * and the thumbnailer read .pcp files through it. Read-only.
 *
 * A file is at most PCP_MAX_FILE_SIZE bytes and must be checked whole before
 * a pixel can be trusted, so the increments are only collected; the picture
 * is decoded, announced and drawn at once when the last byte has come. The
 * pixbuf is the picture's own 100 x 50 pixels: a viewer enlarges it as it
 * does any small picture.
 */
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <string.h>

#include <paircoded/paircoded.h>

typedef struct {
    GdkPixbufModuleSizeFunc size_func;
    GdkPixbufModulePreparedFunc prepared_func;
    GdkPixbufModuleUpdatedFunc updated_func;
    gpointer user_data;
    /* One byte more than the largest file: enough for the decoder to say
       that a file is too long, without holding a long one in memory. */
    unsigned char bytes[PCP_MAX_FILE_SIZE + 1];
    size_t size;
} LoadContext;

static gpointer begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                           GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError **error) {
    (void)error;
    LoadContext *context = g_new0(LoadContext, 1);
    context->size_func = size_func;
    context->prepared_func = prepared_func;
    context->updated_func = updated_func;
    context->user_data = user_data;
    return context;
}

static gboolean load_increment(gpointer data, const guchar *buf, guint size, GError **error) {
    (void)error;
    LoadContext *context = data;
    size_t room = sizeof context->bytes - context->size;
    size_t taken = size < room ? size : room;
    if (taken > 0) {
        memcpy(context->bytes + context->size, buf, taken);
        context->size += taken;
    }
    return TRUE;
}

static void free_pixels(guchar *pixels, gpointer data) {
    (void)data;
    g_free(pixels);
}

static gboolean decode(LoadContext *context, GError **error) {
    guchar *rgb = g_malloc(PCP_WIDTH * PCP_HEIGHT * 3);
    pcp_error failure;
    if (pcp_decode(context->bytes, context->size, rgb, &failure) != PCP_OK) {
        g_free(rgb);
        if (failure.code == PCP_ERROR_DAMAGED) {
            g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
                        "Damaged pair-coded picture: offset %zu: %s", failure.offset, failure.message);
        } else {
            g_set_error(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED, "Pair-coded picture not decoded: %s",
                        failure.message);
        }
        return FALSE;
    }

    /* Asked for no pixels at all, the caller wants none decoded. */
    if (context->size_func != NULL) {
        gint width = PCP_WIDTH;
        gint height = PCP_HEIGHT;
        context->size_func(&width, &height, context->user_data);
        if (width == 0 || height == 0) {
            g_free(rgb);
            g_set_error_literal(error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_FAILED,
                                "Pair-coded picture: the caller asked for no pixels");
            return FALSE;
        }
    }

    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_data(rgb, GDK_COLORSPACE_RGB, FALSE, 8, PCP_WIDTH, PCP_HEIGHT,
                                                 PCP_WIDTH * 3, free_pixels, NULL);
    if (context->prepared_func != NULL) {
        context->prepared_func(pixbuf, NULL, context->user_data);
    }
    if (context->updated_func != NULL) {
        context->updated_func(pixbuf, 0, 0, PCP_WIDTH, PCP_HEIGHT, context->user_data);
    }
    g_object_unref(pixbuf);
    return TRUE;
}

static gboolean stop_load(gpointer data, GError **error) {
    LoadContext *context = data;
    gboolean decoded = decode(context, error);
    g_free(context);
    return decoded;
}

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule *module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat *info);

void fill_vtable(GdkPixbufModule *module) {
    module->begin_load = begin_load;
    module->load_increment = load_increment;
    module->stop_load = stop_load;
}

void fill_info(GdkPixbufFormat *info) {
    /* The format has no signature: the file's name (the MIME type's glob
       *.pcp) chooses this loader, never its content. */
    static GdkPixbufModulePattern no_signature[] = {{NULL, NULL, 0}};
    static gchar *mime_types[] = {"image/x-pair-coded-picture", NULL};
    static gchar *extensions[] = {"pcp", NULL};

    info->name = "pcp";
    info->signature = no_signature;
    info->description = "Pair-coded picture";
    info->mime_types = mime_types;
    info->extensions = extensions;
    info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = "MIT";
}
