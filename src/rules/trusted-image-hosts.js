// Public image services whose pictures a document may show over https. The host keeps the
// same five for its image vetting and the page's own security policy; a test holds the two
// lists equal.
export const TRUSTED_IMAGE_HOSTS = [
  'i.imgur.com',
  'raw.githubusercontent.com',
  'user-images.githubusercontent.com',
  'upload.wikimedia.org',
  'img.shields.io',
];
