"""Picture-quality measures for bench/quality_compare.py, on numpy arrays of
shape (height, width, 3) holding 8-bit sRGB values as floats.

Kept apart from the library on purpose: the picture every result is measured
against (the area average) is computed here independently of the converter's
own downscale.
"""
import numpy as np

# The 32 values a 5-bit channel widens to: (c * 255 + 30) // 31.
LEVELS = np.array([(c * 255 + 30) // 31 for c in range(32)], dtype=np.float64)


def area_weights(source, target):
    """(target, source) matrix: row i holds the share of each source pixel in
    target pixel i's footprint [i * source / target, (i + 1) * source / target),
    so that every row sums to 1. Exact for any two sizes, larger or smaller."""
    weights = np.zeros((target, source))
    for i in range(target):
        start = i * source / target
        end = (i + 1) * source / target
        for s in range(int(np.floor(start)), min(source, int(np.ceil(end)))):
            overlap = min(end, s + 1) - max(start, s)
            if overlap > 0:
                weights[i, s] = overlap * target / source
    return weights


def area_average(rgb, width, height):
    """The source averaged over each target pixel's footprint: what a user
    sees of it at width x height. Averaged in the stored sRGB values, as every
    method compared here averages them."""
    rows = area_weights(rgb.shape[0], height)
    columns = area_weights(rgb.shape[1], width)
    return np.einsum("ys,sxc,tx->ytc", rows, rgb.astype(np.float64), columns, optimize=True)


def nearest_levels(rgb):
    """Each channel rounded to the nearest value the format can show."""
    index = np.abs(rgb[..., None] - LEVELS).argmin(axis=-1)
    return LEVELS[index]


def psnr(reference, picture):
    mse = np.mean((reference - picture) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def gaussian_kernel(sigma, radius):
    x = np.arange(-radius, radius + 1, dtype=np.float64)
    kernel = np.exp(-(x ** 2) / (2 * sigma ** 2))
    return kernel / kernel.sum()


def filter_separable(plane, kernel, mode):
    """Correlates a 2-D plane with kernel along both axes; mode "valid" keeps
    the positions where the window lies wholly inside, "reflect" mirrors the
    edges (d c b | a b c d | c b a) and keeps the size."""
    radius = len(kernel) // 2
    if mode == "reflect":
        plane = np.pad(plane, radius, mode="reflect")
    for axis in (0, 1):
        length = plane.shape[axis] - 2 * radius
        plane = sum(k * np.take(plane, np.arange(i, i + length), axis=axis) for i, k in enumerate(kernel))
    return plane


def blurred_psnr(reference, picture, sigma=1.0):
    """PSNR after a Gaussian blur of both pictures (radius 4 sigma, edges
    mirrored): the error left once dither noise is averaged as by the eye."""
    kernel = gaussian_kernel(sigma, int(np.ceil(4 * sigma)))
    blur = lambda rgb: np.stack([filter_separable(rgb[..., c], kernel, "reflect") for c in range(3)], axis=-1)
    return psnr(blur(reference), blur(picture))


def luma(rgb):
    return rgb @ np.array([0.299, 0.587, 0.114])


def ssim(reference, picture):
    """Mean SSIM of the luma (BT.601 weights) with the standard 11 x 11
    Gaussian window of sigma 1.5, K1 = 0.01, K2 = 0.03, L = 255, over the
    positions where the window lies wholly inside the picture."""
    x, y = luma(reference), luma(picture)
    kernel = gaussian_kernel(1.5, 5)
    mean = lambda plane: filter_separable(plane, kernel, "valid")
    mx, my = mean(x), mean(y)
    vx = mean(x * x) - mx * mx
    vy = mean(y * y) - my * my
    cxy = mean(x * y) - mx * my
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    ssim_map = ((2 * mx * my + c1) * (2 * cxy + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2))
    return float(ssim_map.mean())


def srgb_to_lab(rgb):
    """CIELAB under D65 from 8-bit sRGB (IEC 61966-2-1 transfer curve and
    matrix)."""
    c = rgb / 255.0
    linear = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    to_xyz = np.array([[0.4124564, 0.3575761, 0.1804375],
                       [0.2126729, 0.7151522, 0.0721750],
                       [0.0193339, 0.1191920, 0.9503041]])
    xyz = linear @ to_xyz.T
    white = np.array([0.95047, 1.0, 1.08883])
    t = xyz / white
    delta = 6 / 29
    f = np.where(t > delta ** 3, np.cbrt(t), t / (3 * delta ** 2) + 4 / 29)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]), 200 * (f[..., 1] - f[..., 2])], axis=-1)


def ciede2000(lab1, lab2):
    """CIEDE2000 colour difference (kL = kC = kH = 1) of two arrays of Lab
    colours, as in Sharma, Wu and Dalal's statement of the formula."""
    L1, a1, b1 = lab1[..., 0], lab1[..., 1], lab1[..., 2]
    L2, a2, b2 = lab2[..., 0], lab2[..., 1], lab2[..., 2]
    C1, C2 = np.hypot(a1, b1), np.hypot(a2, b2)
    C_mean7 = ((C1 + C2) / 2) ** 7
    G = 0.5 * (1 - np.sqrt(C_mean7 / (C_mean7 + 25.0 ** 7)))
    a1p, a2p = (1 + G) * a1, (1 + G) * a2
    C1p, C2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p = np.degrees(np.arctan2(b1, a1p)) % 360
    h2p = np.degrees(np.arctan2(b2, a2p)) % 360
    chroma_zero = (C1p * C2p) == 0

    dLp = L2 - L1
    dCp = C2p - C1p
    dhp = h2p - h1p
    dhp = np.where(dhp > 180, dhp - 360, np.where(dhp < -180, dhp + 360, dhp))
    dhp = np.where(chroma_zero, 0.0, dhp)
    dHp = 2 * np.sqrt(C1p * C2p) * np.sin(np.radians(dhp / 2))

    Lp = (L1 + L2) / 2
    Cp = (C1p + C2p) / 2
    h_sum = h1p + h2p
    hp = np.where(np.abs(h1p - h2p) <= 180, h_sum / 2, np.where(h_sum < 360, (h_sum + 360) / 2, (h_sum - 360) / 2))
    hp = np.where(chroma_zero, h_sum, hp)

    T = (1 - 0.17 * np.cos(np.radians(hp - 30)) + 0.24 * np.cos(np.radians(2 * hp))
         + 0.32 * np.cos(np.radians(3 * hp + 6)) - 0.20 * np.cos(np.radians(4 * hp - 63)))
    d_theta = 30 * np.exp(-(((hp - 275) / 25) ** 2))
    Cp7 = Cp ** 7
    Rc = 2 * np.sqrt(Cp7 / (Cp7 + 25.0 ** 7))
    Sl = 1 + 0.015 * (Lp - 50) ** 2 / np.sqrt(20 + (Lp - 50) ** 2)
    Sc = 1 + 0.045 * Cp
    Sh = 1 + 0.015 * Cp * T
    Rt = -np.sin(np.radians(2 * d_theta)) * Rc
    return np.sqrt((dLp / Sl) ** 2 + (dCp / Sc) ** 2 + (dHp / Sh) ** 2 + Rt * (dCp / Sc) * (dHp / Sh))


def mean_ciede2000(reference, picture):
    return float(ciede2000(srgb_to_lab(reference), srgb_to_lab(picture)).mean())


# Pairs from Sharma, Wu and Dalal's test data (Lab 1, Lab 2, difference).
_CIEDE2000_CHECKS = [
    ((50.0, 2.6772, -79.7751), (50.0, 0.0, -82.7485), 2.0425),
    ((50.0, 3.1571, -77.2803), (50.0, 0.0, -82.7485), 2.8615),
    ((50.0, 0.0, 0.0), (50.0, -1.0, 2.0), 2.3669),
    ((50.0, 2.5, 0.0), (73.0, 25.0, -18.0), 27.1492),
    ((50.0, 2.5, 0.0), (61.0, -5.0, 29.0), 22.8977),
    ((50.0, 2.5, 0.0), (56.0, -27.0, -3.0), 31.9030),
    ((50.0, 2.5, 0.0), (58.0, 24.0, 15.0), 19.4535),
    ((50.0, 2.5, 0.0), (50.0, 3.1736, 0.5854), 1.0000),
]


def self_check():
    """Fails loudly when a measure disagrees with published values or with
    what it must give by construction."""
    for lab1, lab2, expected in _CIEDE2000_CHECKS:
        got = float(ciede2000(np.array(lab1), np.array(lab2)))
        assert abs(got - expected) < 5e-5, (lab1, lab2, got, expected)
    white = srgb_to_lab(np.array([255.0, 255.0, 255.0]))
    assert np.allclose(white, [100, 0, 0], atol=1e-3), white
    # A 3 x 2 picture averaged to 2 x 1: thirds of the middle column split.
    rgb = np.array([[[0, 0, 0], [30, 30, 30], [90, 90, 90]]] * 2, dtype=np.float64)
    assert np.allclose(area_average(rgb, 2, 1)[0, :, 0], [(0 + 15) / 1.5, (15 + 90) / 1.5])
    rng = np.random.default_rng(1)
    picture = rng.uniform(0, 255, (50, 100, 3))
    assert abs(ssim(picture, picture) - 1) < 1e-12 and psnr(picture, picture) == float("inf")
    assert set(np.unique(nearest_levels(picture))) <= set(LEVELS)
