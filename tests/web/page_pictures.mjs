// What the browser tests compare and keep of the page's picture.
import fs from 'node:fs';
import path from 'node:path';

// Pixels of the canvas that differ from the picture at `url` (-1: the sizes differ).
export async function canvasDifference(page, url) {
  return page.evaluate(async (url) => {
    const blob = await (await fetch(url)).blob();
    const bitmap = await createImageBitmap(blob, {colorSpaceConversion: 'none',
                                                  premultiplyAlpha: 'none'});
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const b = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const canvas = document.getElementById('screen');
    if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) return -1;
    const a = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let differing = 0;
    for (let i = 0; i < a.length; i += 4) {
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++differing;
    }
    return differing;
  }, url);
}

// The page as it looks now, kept as NAME.png in `folder` for a look (nothing without a folder).
export async function keepScreenshot(page, folder, name) {
  if (!folder) return;
  fs.mkdirSync(folder, {recursive: true});
  await page.screenshot({path: path.join(folder, name + '.png')});
}
