/* A program of its own that builds on the installed library, in C: encodes
 * a picture made in memory into a pair-coded picture file, reads the file
 * back as RGB and prints a few of its pixels.
 *
 *   pcp_example_c OUT.pcp
 */
#include <paircoded/paircoded.h>
#include <stdio.h>
#include <stdlib.h>

static int fail(const pcp_error *error) {
    fprintf(stderr, "pcp_example_c: %s\n", error->message);
    return 1;
}

static void print_pixel(const unsigned char *rgb, unsigned x, unsigned y) {
    const unsigned char *pixel = rgb + 3 * (y * PCP_WIDTH + x);
    printf("pixel (%u, %u): red %u, green %u, blue %u\n", x, y, pixel[0], pixel[1], pixel[2]);
}

int main(int argc, char **argv) {
    enum { width = 160, height = 120 };
    static unsigned char ramp[width * height * 3];
    static unsigned char file[PCP_MAX_FILE_SIZE];
    static unsigned char picture[PCP_WIDTH * PCP_HEIGHT * 3];
    size_t size = 0;
    pcp_error error;
    unsigned x, y;

    if (argc != 2) {
        fprintf(stderr, "usage: pcp_example_c OUT.pcp\n");
        return 2;
    }
    /* A 160 x 120 colour ramp: 3 bytes a pixel (red, green, blue), top row first. */
    for (y = 0; y < height; ++y) {
        for (x = 0; x < width; ++x) {
            unsigned char *pixel = ramp + 3 * (y * width + x);
            pixel[0] = (unsigned char)(x * 255 / (width - 1));
            pixel[1] = (unsigned char)(y * 255 / (height - 1));
            pixel[2] = (unsigned char)((x + y) % 256);
        }
    }

    if (pcp_encode_rgb(ramp, width, height, width * 3, PCP_PALETTE_REFERENCE, file, &size, &error) != PCP_OK ||
        pcp_write_file(argv[1], file, size, &error) != PCP_OK || pcp_read_file(argv[1], picture, &error) != PCP_OK) {
        return fail(&error);
    }
    printf("%s: %lu bytes, %u x %u pixels\n", argv[1], (unsigned long)size, PCP_WIDTH, PCP_HEIGHT);
    print_pixel(picture, 0, 0);
    print_pixel(picture, 50, 25);
    print_pixel(picture, 99, 49);
    return EXIT_SUCCESS;
}
